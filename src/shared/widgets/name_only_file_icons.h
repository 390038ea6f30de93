#pragma once

class QFileDialog;

namespace borvik {

// Makes the dialog tell files' icons and types from their names alone, the
// types, sizes and times in the app's language (the one it speaks now, not
// the one it started in), and fits its detail columns to their texts.
//
// Qt's own icon provider reads the first bytes of every listed file whose
// name says nothing of its type. The ledger lives in the Documents folder,
// where the dialogs open, beside its "-wal" and "-shm" files: reading one of
// them from this process and closing it again drops every lock SQLite holds
// on that file (POSIX record locks belong to the process and go with any
// close of the file), and another program opening the ledger then takes it
// for unused and removes the write-ahead log from under us, with the writes
// still in it.
void showNamesOnly(QFileDialog* dialog);

}  // namespace borvik
