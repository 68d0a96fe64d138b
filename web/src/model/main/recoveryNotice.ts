// The message that tells the user the backend rebuilt its list of
// switched-off fonts from the library's records after finding it damaged.
import type { ActivationRecovery } from "./deps";

function plural(n: number, one: string, many: string): string {
  return `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;
}

/** The file name at the end of a path. */
function fileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

/**
 * The text to show for a recovery, or null when there is none or it is the
 * one already told (`toldKeptAs`: the `kept_as` of the last recovery shown),
 * so that each recovery is told once however many snapshots carry it.
 */
export function recoveryNotice(recovery: ActivationRecovery | undefined, toldKeptAs: string | null): string | null {
  if (!recovery || recovery.kept_as === toldKeptAs) return null;
  const off =
    recovery.switched_off === 0
      ? "No font needed switching off again"
      : `${plural(recovery.switched_off, "font file was", "font files were")} switched off again`;
  const failed =
    recovery.failures.length === 0
      ? ""
      : ` ${plural(recovery.failures.length, "file", "files")} could not be: ${recovery.failures.join("; ")}.`;
  return (
    "The list of fonts you switched off could not be read, so Lumvex rebuilt it from its own records. " +
    `${off}.${failed} The damaged file was kept as “${fileName(recovery.kept_as)}” in fontconfig’s folder.`
  );
}
