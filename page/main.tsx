import { render } from "preact";
import "./console_forward";
import "./native_dialogs";
import { App } from "../core/view/app";

render(<App />, document.getElementById("root")!);
