// Kit paths keep backslashes and Windows letter case everywhere inside the
// kit; MapPath turns one into a file-system path at the moment a file is
// touched.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Backslashes become slashes, a drive-less path stays relative to the
// current directory, and each component is matched case-insensitively when
// the exact name is absent ("MIC\KYR.INI" finds "mic/kyr.ini"). A bare name
// without a directory part (such as "0", the kit's "no file") names no
// file: the result is empty.
std::string MapPath(std::string_view kitPath);

// The first step of MapPath alone: backslashes become slashes and a drive
// prefix is dropped, letter case untouched; empty for a bare name. When
// this names an existing file, MapPath gives the same path.
std::string SlashPath(std::string_view kitPath);

// A kit path as the user reads it in a message: the platform's separator
// throughout (runs of separators as one), everything else as written.
std::string ShownPath(std::string_view kitPath);

// A message as the user reads it: every kit path in it with the platform's
// separator, as ShownPath shows one (each run of separators that holds a
// backslash becomes one separator); everything else as written.
std::string ShownText(std::string_view text);

// A directory and a name below it joined by exactly one backslash, whatever
// separators the directory ends with and the name begins with.
std::string JoinKitPath(std::string_view directory, std::string_view name);

// The file exists and can be opened for reading.
bool FileReadable(std::string_view kitPath);

// The directory at the kit path exists, or was made now (one level: its
// parent must exist).
bool MakeDirectory(std::string_view kitPath);

// At a program's start: the temporary files that writers of the kit's
// files left when they died (RemoveAbandonedTemporariesBelow), in the
// kit's root folder and the folders below it (mic, Data, LOG and theirs).
void RemoveAbandonedKitTemporaries(std::string_view kitRoot);

}  // namespace plat
