#pragma once
// The page's calls to the dialogs ("dialog.*") and to the file service ("fs.*").
//
// dialog.open    {title?, filters?: [{name, extensions}]}            -> the chosen path, or null
// dialog.save    {title?, proposedName?, filters?}                    -> the chosen path, or null
// dialog.message {text}                                               -> null, at once
// dialog.confirm {text}, dialog.ask {text}                            -> true for OK, false for Cancel
// fs.readFile {path} -> Base64 text      fs.writeFile {path, data: Base64 text} -> null
// fs.readTextFile {path} -> text         fs.writeTextFile {path, text} -> null
// fs.create {path} -> null (an empty file)   fs.exists {path} -> boolean
//
// File work runs on `background`; every answer arrives on the main thread.

#include "core/methods.hpp"
#include "core/platform.hpp"
#include "shell/file_service.hpp"

namespace brindle {

void addDialogMethods(MethodTable& methods, Dialogs& dialogs);
void addFileMethods(MethodTable& methods, FileService& files, Background& background);

}  // namespace brindle
