#pragma once
// The page's calls for the time tracker ("tracker.*"). Each answers with the whole tracker state:
// {selectedProject: id|null, projects: [{id, name, color: palette name|null, hours}], totalHours,
//  week: the week view of the displayed week and the selected project}.
//
// tracker.open          {}                                -> state  the page is shown; starts it afresh
// tracker.selectProject {projectId: id|null}              -> state
// tracker.navigateWeek  {direction: "prev"|"next"}        -> state
// tracker.currentWeek   {}                                -> state  "Today"
// tracker.saveCells     {cells: [cell key], description}  -> state  as entries of the selected project
// tracker.deleteCells   {cells: [cell key]}               -> state  the selected project's entries there
// tracker.updateProject {id, fields: {name: value, ...}}  -> state
// tracker.deleteProject {id}                              -> state
//
// The project panel's calls:
// tracker.addProject         {name}             -> state + {added: bool}  named as typed, next palette colour
// tracker.renameProject      {id, name}         -> state  trimmed; a blank name changes nothing
// tracker.editProjectSetting {id, field, text}  -> state  one of the seven settings fields, as typed
// tracker.projectSettings    {id}               -> the settings form's texts, or null
// tracker.projectSummary     {id}               -> the summary window's texts with its first rows, or null
// tracker.projectSummaryRows {id, from, count}  -> the summary's rows [from, from + count), or null

#include "core/methods.hpp"
#include "tracking/tracker.hpp"

namespace brindle {

[[nodiscard]] Json trackerState(TimeTracker& tracker);

void addTrackerMethods(MethodTable& methods, TimeTracker& tracker);

}  // namespace brindle
