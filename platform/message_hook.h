// Messages that a library of the kit would show in a message box (OK
// button, no owner) go through one process-wide hook. The default writes
// them to standard error; a program with windows installs its own.
#pragma once

namespace plat {

// Shows text with caption; context is the value given at installation.
using MessageHook = void (*)(void* context, const char* caption, const char* text);

// Installs hook for the whole process; nullptr restores the default.
void SetMessageHook(MessageHook hook, void* context);

// Shows one message through the installed hook; waits until it returns.
void ShowMessage(const char* caption, const char* text);

}  // namespace plat
