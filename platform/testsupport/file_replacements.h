// The files of a folder replaced (renamed into place) while a function ran,
// for tests of writers that must write each file once.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qztest {

// How often each file of folder was renamed into place while fn ran, by
// name; {{"", -1}} when the folder could not be watched.
std::map<std::string, int> ReplacementsDuring(const std::string& folder, const std::function<void()>& fn);

}  // namespace qztest
