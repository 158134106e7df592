#pragma once
// The page's calls for the application frame ("app.*").
//
// app.load             {} -> {}   reads both lists; the page calls it each time it starts
// app.firstDisplayed   {} -> {disclaimerOpen: boolean}   then both lists are written back
// app.acceptDisclaimer {} -> {}   "Agree"; the page closes the dialog whatever happened
// app.dataRestored     {} -> {}   a restore replaced the store: both lists read again and written back

#include "core/app_model.hpp"
#include "core/methods.hpp"

namespace brindle {

void addAppMethods(MethodTable& methods, AppModel& model);

}  // namespace brindle
