// The page's side of the call channel. Messages travel as JSON text through DOM events to a
// bridge that only the app's own top frame has; the native side answers each call once.

type Outcome = { id: number; ok: true; result: unknown } | { id: number; ok: false; error: string };

const pending = new Map<number, { resolve: (value: unknown) => void; reject: (error: string) => void }>();
const listeners = new Map<string, Set<(payload: unknown) => void>>();
let nextId = 1;

document.addEventListener("brindle:reply", (event) => {
  const outcome = JSON.parse((event as CustomEvent<string>).detail) as Outcome;
  const call = pending.get(outcome.id);
  if (!call) return;
  pending.delete(outcome.id);
  if (outcome.ok) call.resolve(outcome.result);
  else call.reject(outcome.error);
});

document.addEventListener("brindle:event", (event) => {
  const { name, payload } = JSON.parse((event as CustomEvent<string>).detail) as { name: string; payload: unknown };
  listeners.get(name)?.forEach((listener) => listener(payload));
});

/** Calls a native method. Rejects with the plain failure text. */
export function invoke<T>(method: string, params: Record<string, unknown> = {}): Promise<T> {
  const id = nextId++;
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    document.dispatchEvent(new CustomEvent("brindle:invoke", { detail: JSON.stringify({ id, method, params }) }));
  });
}

/** Listens to a native event; returns the function that stops listening. */
export function onEvent<T>(name: string, listener: (payload: T) => void): () => void {
  let set = listeners.get(name);
  if (!set) listeners.set(name, (set = new Set()));
  const entry = listener as (payload: unknown) => void;
  set.add(entry);
  return () => set.delete(entry);
}

/**
 * A call sent before the view that shows its answer exists: the answer as a promise, and also as a plain
 * value once it is in, so that view's first render can draw with it rather than draw empty and ask.
 */
export type CallAhead<T> = { readonly answer: Promise<T>; value?: T };

export function callAhead<T>(method: string, params: Record<string, unknown> = {}): CallAhead<T> {
  const ahead: CallAhead<T> = { answer: invoke<T>(method, params) };
  ahead.answer.then(
    (value) => (ahead.value = value),
    () => {},
  );
  return ahead;
}
