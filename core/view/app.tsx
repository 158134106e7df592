import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../page/channel";

type AppInfo = { productName: string; version: string };

/** A first frame that proves the way from the page to the core and back. */
export function App() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    invoke<AppInfo>("app.info").then(setInfo, setFailure);
  }, []);
  return (
    <main style={{ padding: "2rem" }}>
      <h1 id="app-name">{info ? info.productName : "…"}</h1>
      <p id="app-version">{info ? `Version ${info.version}` : failure}</p>
    </main>
  );
}
