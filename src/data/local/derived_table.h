#pragma once

// A table this device derives from its own rows and keeps up to date with
// triggers (running totals): never synced, and made again from the rows
// whenever it or one of its triggers is missing or was made by another
// definition (an older or newer program, a restored file, a crash between
// versions).

#include <QList>
#include <QString>

#include <functional>

namespace borvik {

class Connection;

struct DerivedTable {
    struct Trigger {
        QString name;
        QString definition;  // CREATE TRIGGER as sqlite_master keeps it
    };
    QString name;
    QString definition;  // CREATE TABLE as sqlite_master keeps it
    // Every trigger of the table, each named "<name>_<something>": a stored
    // trigger of that form that is not listed here is another definition's.
    QList<Trigger> triggers;
};

// Does nothing when the stored table and triggers are exactly these;
// otherwise, in one transaction, drops them, makes them again and calls
// `fill` to write the rows. Returns whether it made them.
bool ensureDerivedTable(Connection& c, const DerivedTable& table, const std::function<void()>& fill);

}  // namespace borvik
