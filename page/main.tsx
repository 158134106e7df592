import { render } from "preact";
import "./console_forward";
import { App } from "../core/view/app";

render(<App />, document.getElementById("root")!);
