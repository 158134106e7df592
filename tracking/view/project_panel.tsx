import { memo } from "preact/compat";
import { useState } from "preact/hooks";
import { GearIcon, SummaryIcon } from "../../core/view/icons";
import { DeleteProjectDialog } from "./delete_project_dialog";
import { FieldMessage } from "./field_message";
import { shadesOf } from "./project_colors";
import { ProjectSettingsForm } from "./project_settings_form";
import { ProjectSummaryWindow } from "./project_summary";
import type { BillingField, EInvoiceField, ProjectCard, SettingsField } from "./tracker_api";

export type ProjectPanelProps = {
  projects: ProjectCard[];
  selectedProject: string | null;
  onProjectSelect: (id: string | null) => void;
  /** Resolves to whether a project was added (a blank name adds none), or to the text refusing the name. */
  onProjectAdd: (name: string) => Promise<boolean | string>;
  onProjectColor: (id: string, color: string) => void;
  /** This and the rename resolve to nothing, or to the text refusing what was typed. */
  onSettingEdit: (id: string, field: SettingsField | BillingField | EInvoiceField, text: string) => Promise<string | null>;
  onProjectRename: (id: string, name: string) => Promise<string | null>;
  onProjectDelete: (id: string) => void;
};

/**
 * The project cards with their settings, the add row, the delete confirmation and the summary window. Drawn
 * again only when its cards, selection or handlers change, not for a new week.
 */
export const ProjectPanel = memo(function ProjectPanel(props: ProjectPanelProps) {
  const { projects, selectedProject, onProjectSelect } = props;
  const [newName, setNewName] = useState("");
  const [addRefusal, setAddRefusal] = useState<string | null>(null);
  const [addShown, setAddShown] = useState(false);
  const [settingsFor, setSettingsFor] = useState<string | null>(null);
  const [deleteFor, setDeleteFor] = useState<string | null>(null);
  const [summaryFor, setSummaryFor] = useState<string | null>(null);

  const add = async () => {
    const outcome = await props.onProjectAdd(newName);
    setAddRefusal(typeof outcome === "string" ? outcome : null);
    if (outcome === true) {
      setNewName("");
      setAddShown(false);
    }
  };

  return (
    <div class="project-panel">
      <div class="pp-box">
        <div class="pp-header">
          <h2 class="pp-heading">Projects</h2>
          <button type="button" class="pp-button pp-blue" onClick={() => setAddShown(true)}>
            Add Project
          </button>
        </div>
        {addShown && (
          <div class="pp-add-row">
            <input
              type="text"
              class="pp-input pp-add-name"
              placeholder="Project name"
              value={newName}
              onInput={(event) => setNewName(event.currentTarget.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void add();
              }}
            />
            <button type="button" class="pp-button pp-green" onClick={() => void add()}>
              Add
            </button>
            <button type="button" class="pp-button pp-grey" onClick={() => setAddShown(false)}>
              Cancel
            </button>
          </div>
        )}
        {addShown && addRefusal !== null && <FieldMessage text={addRefusal} />}
        <div class="pp-cards">
          {projects.map((project) => {
            const selected = project.id === selectedProject;
            return (
              <div class="pp-column" key={project.id}>
                <div
                  class={`pp-card${selected ? " is-selected" : ""}`}
                  style={shadesOf(project.color)}
                  data-project={project.id}
                  onClick={() => onProjectSelect(selected ? null : project.id)}
                >
                  <button type="button" class="pp-card-name" title={project.name}>
                    <span class="pp-name-text" dir="auto">
                      {project.name}
                    </span>
                  </button>
                  <div class="pp-card-icons">
                    <button
                      type="button"
                      class="pp-icon pp-summary-icon"
                      title="View project summary"
                      aria-label="View project summary"
                      onClick={(event) => {
                        event.stopPropagation();
                        setSummaryFor(project.id);
                      }}
                    >
                      <SummaryIcon class="pp-icon-svg" />
                    </button>
                    <button
                      type="button"
                      class="pp-icon pp-settings-icon"
                      title="Project settings"
                      aria-label="Project settings"
                      onClick={(event) => {
                        event.stopPropagation();
                        setSettingsFor(settingsFor === project.id ? null : project.id);
                      }}
                    >
                      <GearIcon class="pp-icon-svg" />
                    </button>
                  </div>
                </div>
                {settingsFor === project.id && (
                  <ProjectSettingsForm
                    key={project.id}
                    project={project}
                    onColor={(color) => props.onProjectColor(project.id, color)}
                    onSettingEdit={(field, text) => props.onSettingEdit(project.id, field, text)}
                    onSave={async (name) => {
                      const refusal = await props.onProjectRename(project.id, name);
                      if (refusal === null) setSettingsFor(null);
                      return refusal;
                    }}
                    onCancel={() => setSettingsFor(null)}
                    onDelete={() => setDeleteFor(project.id)}
                  />
                )}
                {deleteFor === project.id && (
                  <DeleteProjectDialog
                    name={project.name}
                    onCancel={() => setDeleteFor(null)}
                    onDelete={() => {
                      props.onProjectDelete(project.id);
                      setDeleteFor(null);
                      setSettingsFor(null);
                    }}
                  />
                )}
              </div>
            );
          })}
        </div>
      </div>
      {summaryFor !== null && (
        <ProjectSummaryWindow key={summaryFor} projectId={summaryFor} onClose={() => setSummaryFor(null)} />
      )}
    </div>
  );
});
