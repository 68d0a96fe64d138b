// The page tests' pieces beyond the browser (the bridge server, WebKitGTK's
// driver) are built and installed by the test command, which says so with
// LUMVEX_RIG_COMPLETE=1. There a missing piece fails the tests that need it,
// with its reason; run by hand without them (`npm run test:browser` before a
// build), those tests are skipped and say why.

export const rigComplete = process.env.LUMVEX_RIG_COMPLETE === "1";

/** True when the tests named `what` are to be skipped for `reason` (null or undefined: nothing is missing). */
export function skipWhenMissing(what: string, reason: string | null | undefined): boolean {
  if (!reason) return false;
  if (rigComplete) throw new Error(`${what} cannot run, though the test command provides what they need: ${reason}`);
  console.warn(`Skipping ${what}: ${reason}.`);
  return true;
}
