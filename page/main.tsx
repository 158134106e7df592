import { render } from "preact";
import "./console_forward";
import "./native_dialogs";
import { App } from "../core/view/app";
import { startFirstScreen } from "../core/view/first_screen";

const first = startFirstScreen();
first.ready.then(() => render(<App first={first} />, document.getElementById("root")!));
