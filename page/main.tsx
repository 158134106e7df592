import { render } from "preact";
import "./console_forward";
import "../core/view/native_dialogs";
import { App } from "./app";
import { startFirstScreen } from "./first_screen";

const first = startFirstScreen();
first.ready.then(() => render(<App first={first} />, document.getElementById("root")!));
