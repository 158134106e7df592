#pragma once
// The page's calls to the dialogs ("dialog.*") and to the file service ("fs.*"), and the shell's own "app.info";
// what each takes and answers is written once, in core/view/methods.ts.
//
// File work runs on `background`; every answer arrives on the main thread.

#include "core/methods.hpp"
#include "core/platform.hpp"
#include "shell/file_service.hpp"

namespace brindle {

// "app.info": the product's name and version.
void addInfoMethod(MethodTable& methods);
void addDialogMethods(MethodTable& methods, Dialogs& dialogs);
void addFileMethods(MethodTable& methods, FileService& files, Background& background);

}  // namespace brindle
