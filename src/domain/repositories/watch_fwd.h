#pragma once

#include <memory>

namespace borvik {

// A watched query (data/local/app_database.h): a first result, then a new one
// after every committed write to a table it reads; destroying it stops it.
template <class T>
class Watch;

template <class T>
using WatchPtr = std::unique_ptr<Watch<T>>;

}  // namespace borvik
