import { memo } from "preact/compat";
import { shadesOf } from "./project_colors";
import type { ProjectCard } from "./tracker_api";

type Props = {
  projects: ProjectCard[];
  /** Hours of all projects together, every week counted. */
  totalHours: string;
};

/** The hours of each project and of all of them, whichever week the calendar shows; not drawn again for a new week. */
export const WeeklySummary = memo(function WeeklySummary({ projects, totalHours }: Props) {
  return (
    <div class="weekly-summary">
      <div class="ws-box">
        <h2 class="ws-heading">Weekly Summary</h2>
        <div class="ws-grid">
          {projects.map((project) => (
            <div class="ws-item" key={project.id} style={shadesOf(project.color)}>
              <span class="ws-square" />
              <span class="ws-name" dir="auto" title={project.name}>
                {project.name}
              </span>
              <span class="ws-hours">{project.hours}h</span>
            </div>
          ))}
          <div class="ws-item ws-total">
            <span class="ws-square is-empty" />
            <span class="ws-name">Total</span>
            <span class="ws-hours">{totalHours}h</span>
          </div>
        </div>
      </div>
    </div>
  );
});
