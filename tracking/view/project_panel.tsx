import type { ProjectCard } from "./tracker_api";

type Props = {
  projects: ProjectCard[];
  selectedProject: string | null;
  onProjectSelect: (id: string | null) => void;
};

/** The projects as buttons: a click selects a project, a second click clears the selection. */
export function ProjectPanel({ projects, selectedProject, onProjectSelect }: Props) {
  return (
    <div class="project-panel">
      {projects.map((project) => (
        <button
          type="button"
          key={project.id}
          class={`project-button${project.id === selectedProject ? " is-selected" : ""}`}
          style={project.color === null ? undefined : { "--project-500": `var(--${project.color}-500)` }}
          onClick={() => onProjectSelect(project.id === selectedProject ? null : project.id)}
        >
          {project.name}
        </button>
      ))}
    </div>
  );
}
