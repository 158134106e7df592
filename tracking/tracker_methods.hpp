#pragma once
// The page's calls for the time tracker ("tracker.*"); what each takes and answers is written once, in
// tracking/view/tracker_methods.ts. Most answer with the whole tracker state.

#include "core/methods.hpp"
#include "tracking/tracker.hpp"

namespace brindle {

[[nodiscard]] Json trackerState(TimeTracker& tracker);

void addTrackerMethods(MethodTable& methods, TimeTracker& tracker);

}  // namespace brindle
