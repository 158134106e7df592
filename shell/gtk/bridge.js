// Runs in an isolated script world of the app's own top frame only: the one place that can reach the
// native message handler. The page talks to it with DOM events carrying JSON text.
(() => {
  const handler = window.webkit.messageHandlers.brindle;
  document.addEventListener("brindle:invoke", (event) => {
    const message = event.detail;
    if (typeof message !== "string") return;
    handler.postMessage(message).then(
      (reply) => document.dispatchEvent(new CustomEvent("brindle:reply", { detail: reply })),
      () => {},
    );
  });
})();
