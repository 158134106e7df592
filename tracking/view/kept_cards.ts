import type { ProjectCard } from "./tracker_api";

const sameCard = (a: ProjectCard, b: ProjectCard) =>
  (Object.keys(a) as (keyof ProjectCard)[]).every((field) => a[field] === b[field]) &&
  Object.keys(a).length === Object.keys(b).length;

/**
 * The cards of a new answer, each card that reads as before kept as the object shown before, and the list
 * shown before kept whole when every card is: the panel and the summary, drawn from the list, are then not
 * drawn again for an answer that changed only the week.
 */
export function keepUnchangedCards(shown: ProjectCard[], next: ProjectCard[]): ProjectCard[] {
  const before = new Map(shown.map((card) => [card.id, card]));
  const kept = next.map((card) => {
    const was = before.get(card.id);
    return was !== undefined && sameCard(was, card) ? was : card;
  });
  return kept.length === shown.length && kept.every((card, index) => card === shown[index]) ? shown : kept;
}
