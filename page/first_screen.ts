import { type CallAhead, callAhead, invoke } from "../core/view/channel";
import type { Reply } from "../core/view/methods";
import type { TrackerState } from "../tracking/view/tracker_api";

/**
 * The page's first calls, sent as its script starts rather than from the effects of a first render: the
 * lists loaded, then the first state of the time tracker, the tab shown first. A first render made after
 * both answers draws the whole first screen at once, so no frame of an empty page is painted first.
 */
export type FirstScreen = {
  lists: Promise<Reply<"app.load">>;
  /** Asked for once the lists are loaded. */
  readonly tracker?: CallAhead<TrackerState>;
  /** Both answers are in, or the wait for them has ended. */
  ready: Promise<void>;
};

// A store still being read, or a call gone wrong, holds the first render back no longer than this: the
// page is then drawn without it, with its "Loading…" state.
const longestWaitMs = 150;

export function startFirstScreen(): FirstScreen {
  const lists = invoke("app.load");
  let tracker: CallAhead<TrackerState> | undefined;
  const answered = lists.then(() => (tracker = callAhead("tracker.open")).answer);
  const waited = new Promise<void>((resolve) => setTimeout(resolve, longestWaitMs));
  const ignore = () => {};
  return {
    lists,
    get tracker() {
      return tracker;
    },
    ready: Promise.race([answered.then(ignore, ignore), waited]),
  };
}
