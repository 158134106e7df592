import { render } from "preact";
import { App } from "../core/view/app";

render(<App />, document.getElementById("root")!);
