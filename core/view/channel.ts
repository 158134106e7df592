// The page's side of the call channel. Messages travel as JSON text through DOM events to a
// bridge that only the app's own top frame has; the native side answers each call once. What each method takes
// and answers, and what each event carries, is in methods.ts.
import type { Events, Method, Params, Reply } from "./methods";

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

/** A method's params as arguments of a call: they may be left out when none is required. */
export type ParamsArgument<M extends Method> = {} extends Params<M> ? [params?: Params<M>] : [params: Params<M>];

/** Calls a native method. Rejects with the plain failure text. */
export function invoke<M extends Method>(method: M, ...[params]: ParamsArgument<M>): Promise<Reply<M>> {
  const id = nextId++;
  return new Promise<Reply<M>>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    document.dispatchEvent(
      new CustomEvent("brindle:invoke", { detail: JSON.stringify({ id, method, params: params ?? {} }) }),
    );
  });
}

/** Listens to a native event; returns the function that stops listening. */
export function subscribe<E extends keyof Events>(name: E, listener: (payload: Events[E]) => void): () => void {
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

export function callAhead<M extends Method>(method: M, ...params: ParamsArgument<M>): CallAhead<Reply<M>> {
  const ahead: CallAhead<Reply<M>> = { answer: invoke(method, ...params) };
  ahead.answer.then(
    (value) => (ahead.value = value),
    () => {},
  );
  return ahead;
}
