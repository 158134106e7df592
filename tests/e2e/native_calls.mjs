// Calls the native methods from the page the way core/view/channel.ts does (a DOM event to the bridge), so a
// test can start a call that waits for a dialog and read its reply later.

/** Starts `method` in the page; its reply lands under `key`. */
export async function startCall(app, key, method, params = {}) {
  await app.exec(
    `const [key, method, params] = arguments;
    window.__replies ??= {};
    const id = (window.__lastCallId = (window.__lastCallId ?? 700000) + 1);
    const listener = (event) => {
      const reply = JSON.parse(event.detail);
      if (reply.id !== id) return;
      document.removeEventListener("brindle:reply", listener);
      window.__replies[key] = reply;
    };
    document.addEventListener("brindle:reply", listener);
    document.dispatchEvent(new CustomEvent("brindle:invoke", { detail: JSON.stringify({ id, method, params }) }));`,
    key,
    method,
    params,
  );
}

/** The reply under `key`, once it has come: {ok: true, result} or {ok: false, error}. */
export async function replyOf(app, key, timeoutMs = 10000) {
  const reply = await app.waitUntil("return window.__replies?.[arguments[0]]", timeoutMs, key);
  return reply.ok ? { ok: true, result: reply.result } : { ok: false, error: reply.error };
}

/** Calls `method` and waits for its reply. */
export async function call(app, method, params = {}) {
  const key = `call-${Math.random()}`;
  await startCall(app, key, method, params);
  return replyOf(app, key);
}
