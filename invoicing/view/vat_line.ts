/** The core's VAT line, "VAT (19%): €22.80", as the caption and the amount a figure shows apart. */
export function splitVatLine(line: string): { caption: string; amount: string } {
  const colon = line.indexOf(": ");
  return colon < 0 ? { caption: "VAT", amount: line } : { caption: line.slice(0, colon), amount: line.slice(colon + 2) };
}
