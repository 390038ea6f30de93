/*
 * Pairs texts that Qt's file dialogs and message boxes look up by their English source with
 * Russian and Uzbek wordings, and registers them as one area. Entries that look like duplicates
 * are separate keys, because the match is exact: "Open" and "&Open" differ by the mnemonic, and
 * "All Files (*)" and "All files (*)" only by the case of one letter. Merging such a pair would
 * leave one of the two Qt texts without a translation. Two keys may still share a translation, as
 * "Folder" and "File Folder" both become "Papka". Changing an English text here therefore changes
 * a key, not what an English user sees.
 */
#pragma once

#include "l10n/l10n_text.h"

// Qt's own texts in the dialogs the app opens (the file dialog, the message
// boxes' standard buttons), for the language Qt ships no translation for.
// The English text is Qt's source text exactly, mnemonic and all: it is the
// key the translation is found by. Russian and English come from Qt itself.
#define BORVIK_TEXTS_DIALOGS(T, P)                                                                         \
    T(ok, "OK", "OK", "OK")                                                                                   \
    T(cancel, "Cancel", "Отмена", "Bekor qilish")                                                             \
    T(yes, "&Yes", "&Да", "&Ha")                                                                              \
    T(no, "&No", "&Нет", "&Yo'q")                                                                             \
    T(yesToAll, "Yes to &All", "Да для &всех", "&Barchasiga ha")                                              \
    T(noToAll, "N&o to All", "Н&ет для всех", "Barchasiga y&o'q")                                             \
    T(open, "Open", "Открыть", "Ochish")                                                                      \
    T(save, "Save", "Сохранить", "Saqlash")                                                                   \
    T(saveAll, "Save All", "Сохранить все", "Barchasini saqlash")                                             \
    T(close, "Close", "Закрыть", "Yopish")                                                                    \
    T(discard, "Discard", "Не сохранять", "Saqlamaslik")                                                      \
    T(apply, "Apply", "Применить", "Qo'llash")                                                                \
    T(reset, "Reset", "Сбросить", "Asliga qaytarish")                                                         \
    T(restoreDefaults, "Restore Defaults", "Восстановить значения", "Standart qiymatlar")                     \
    T(help, "Help", "Справка", "Yordam")                                                                      \
    T(abort, "Abort", "Прервать", "To'xtatish")                                                               \
    T(retry, "Retry", "Повторить", "Qayta urinish")                                                           \
    T(ignore, "Ignore", "Пропустить", "E'tiborsiz qoldirish")                                                 \
    T(openButton, "&Open", "&Открыть", "&Ochish")                                                             \
    T(saveButton, "&Save", "С&охранить", "&Saqlash")                                                          \
    T(chooseButton, "&Choose", "&Выбрать", "&Tanlash")                                                        \
    T(saveAs, "Save As", "Сохранить как", "Boshqa nom bilan saqlash")                                         \
    T(lookIn, "Look in:", "Перейти к:", "Joy:")                                                               \
    T(fileName, "File &name:", "&Имя файла:", "Fayl &nomi:")                                                  \
    T(filesOfType, "Files of type:", "Типы файлов:", "Fayl turi:")                                            \
    T(directory, "Directory:", "Каталог:", "Papka:")                                                          \
    T(allFiles, "All Files (*)", "Все файлы (*)", "Barcha fayllar (*)")                                       \
    T(allFilesLower, "All files (*)", "Все файлы (*)", "Barcha fayllar (*)")                                  \
    T(back, "Back", "Назад", "Orqaga")                                                                        \
    T(forward, "Forward", "Вперёд", "Oldinga")                                                                \
    T(parentDirectory, "Parent Directory", "Родительский каталог", "Yuqori papka")                            \
    T(createNewFolder, "Create New Folder", "Создать каталог", "Yangi papka yaratish")                        \
    T(newFolder, "New Folder", "Новый каталог", "Yangi papka")                                                \
    T(newFolderMenu, "&New Folder", "&Новый каталог", "&Yangi papka")                                         \
    T(listView, "List View", "Список", "Ro'yxat")                                                             \
    T(detailView, "Detail View", "Подробный вид", "Batafsil")                                                 \
    T(recentPlaces, "Recent Places", "Недавние места", "So'nggi joylar")                                      \
    T(myComputer, "My Computer", "Мой компьютер", "Kompyuter")                                                \
    T(computer, "Computer", "Компьютер", "Kompyuter")                                                         \
    T(folder, "Folder", "Папка", "Papka")                                                                     \
    T(fileFolder, "File Folder", "Папка с файлами", "Papka")                                                  \
    T(kindFile, "%1 File", "Файл %1", "%1 fayl")                                                              \
    T(kindFileAlone, "File", "Файл", "Fayl")                                                                  \
    T(renameMenu, "&Rename", "&Переименовать", "&Nomini o'zgartirish")                                        \
    T(deleteMenu, "&Delete", "&Удалить", "&O'chirish")                                                        \
    T(showHidden, "Show &hidden files", "Показать скр&ытые файлы", "&Yashirin fayllarni ko'rsatish")          \
    T(replaceQuestion, "%1 already exists.\nDo you want to replace it?",                                      \
      "%1 уже существует.\nХотите заменить его?", "%1 allaqachon bor.\nUning o'rniga yozilsinmi?")            \
    T(fileNotFound, "%1\nFile not found.\nPlease verify the correct file name was given.",                    \
      "%1\nФайл не найден.\nПроверьте правильность указанного имени файла.",                                  \
      "%1\nFayl topilmadi.\nFayl nomi to'g'ri yozilganini tekshiring.")                                       \
    T(directoryNotFound, "%1\nDirectory not found.\nPlease verify the correct directory name was given.",     \
      "%1\nКаталог не найден.\nПроверьте правильность указанного имени каталога.",                            \
      "%1\nPapka topilmadi.\nPapka nomi to'g'ri yozilganini tekshiring.")                                     \
    T(showDetails, "Show Details...", "Показать подробности...", "Batafsil ko'rsatish...")                    \
    T(hideDetails, "Hide Details...", "Скрыть подробности...", "Batafsilni yashirish...")                     \
    T(fileSystemName, "Name", "Имя", "Nomi")                                                                  \
    T(fileSystemSize, "Size", "Размер", "Hajmi")                                                              \
    T(fileSystemType, "Type", "Тип", "Turi")                                                                  \
    T(fileSystemModified, "Date Modified", "Дата изменения", "O'zgartirilgan sana")

// Translations must keep the markers of their source. %1 is filled in at run time and may move
// with the word order: for PDF, "%1 File" gives "PDF File", "Файл PDF" and "PDF fayl"; a
// translation without it would lose the file type. An & makes the next character the Alt shortcut,
// so buttons shown together need different letters. The Uzbek yes, no, yes-to-all and no-to-all
// buttons use H, Y, B and O; the last one marks its second word's o because "&Yo'q" already takes
// Y. The \n breaks keep the path or file name on its own line.
BORVIK_L10N_AREA(dialogs, BORVIK_TEXTS_DIALOGS)
