#pragma once
// The settings tab's logo calls ("logo.*"); each answers with the logo's state as the section shows it, written
// once, with what each takes, in invoicing/view/invoice_methods.ts.

#include "core/methods.hpp"
#include "core/platform.hpp"
#include "invoicing/logo_store.hpp"

namespace brindle {

void addLogoMethods(MethodTable& methods, LogoStore& logos, Dialogs& dialogs, Background& background);

}  // namespace brindle
