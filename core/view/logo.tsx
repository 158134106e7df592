/** The application logo: seven rounded bars on a 300 × 300 canvas, indigo with two rose halves. */

const indigo = "#4F46E5";
const rose = "#E11D48";

const bars: ReadonlyArray<readonly [x: number, y: number, width: number, height: number, fill: string]> = [
  [20, 30, 260, 60, indigo],
  [20, 95, 125, 30, indigo],
  [155, 95, 125, 30, rose],
  [20, 130, 260, 60, indigo],
  [20, 195, 125, 30, indigo],
  [155, 195, 125, 30, rose],
  [20, 230, 260, 60, indigo],
];

export function Logo({ class: className, label }: { class?: string; label: string }) {
  return (
    <svg class={className} viewBox="0 0 300 300" role="img" aria-label={label}>
      <title>{label}</title>
      {bars.map(([x, y, width, height, fill]) => (
        <rect x={x} y={y} width={width} height={height} rx={12} fill={fill} />
      ))}
    </svg>
  );
}
