#pragma once

#include "data/local/connection.h"
#include "domain/entities/list_page.h"

#include <QString>

#include <functional>

namespace borvik {

// The sort columns of a paged list: day, creation time, id (all descending).
struct ListSortColumns {
    QString day;
    QString createdAt;
    QString id;
};

// Runs `select` ("SELECT ... WHERE <conditions>", parameters ?1..?n in
// `params`) over the rows of `window` in list order and calls onRow for each;
// returns whether rows beyond the window exist. The loaded part is read by a
// keyset range, the next page by a keyset bound and a limit, so neither
// depends on how many rows were written above it meanwhile.
bool forEachInWindow(Connection& c, const QString& select, const SqlParams& params, const ListSortColumns& columns,
                     const ListWindow& window, const std::function<void(const RowView&)>& onRow);

}  // namespace borvik
