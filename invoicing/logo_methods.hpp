#pragma once
// The settings tab's logo calls ("logo.*"). Each answers with the logo's state as the section shows it:
// {hasLogo, preview: a small PNG data URL, or null when the stored bytes are no picture}.
//
// logo.state  {}  -> state
// logo.upload {}  -> state  asks for a PNG, stores it, and tells the user how it went in a message box
// logo.remove {}  -> state  the page has asked for confirmation; removes it and tells the user

#include "core/methods.hpp"
#include "core/platform.hpp"
#include "invoicing/logo_store.hpp"

namespace brindle {

void addLogoMethods(MethodTable& methods, LogoStore& logos, Dialogs& dialogs, Background& background);

}  // namespace brindle
