#pragma once
// The page's calls for the application frame ("app.*"); what each takes and answers is written once, in
// core/view/methods.ts.

#include "core/app_model.hpp"
#include "core/methods.hpp"

namespace brindle {

void addAppMethods(MethodTable& methods, AppModel& model);

}  // namespace brindle
