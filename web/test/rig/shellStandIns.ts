// Scripted answers for the shell operations that the rig's server answers
// with null: the folder picker and the save dialog (a path chosen by the
// test), the message dialog (yes or no), and native context menus, whose
// choice the test makes by the label of an entry. Each call's arguments are
// kept for the test to check.
import type { BrowserContext, Page, Route } from "playwright-core";

export interface ShellStandIns {
  /** Arguments of every call, by operation key. */
  calls: Record<string, unknown[]>;
  /** What the folder picker answers next (null: cancelled). */
  openAnswer: string | null;
  /** What the save dialog answers next (null: cancelled). */
  saveAnswer: string | null;
  /** What the message dialog answers. */
  messageAnswer: boolean;
  /** The label of the context-menu entry to choose when the next menu pops up (null: close it). */
  menuChoice: string | null;
}

type NativeEntry = "separator" | { id?: string; text: string; items?: NativeEntry[] };

function findEntry(items: NativeEntry[], label: string): string | undefined {
  for (const item of items) {
    if (item === "separator") continue;
    if (item.text === label && item.id) return item.id;
    const inner = item.items ? findEntry(item.items, label) : undefined;
    if (inner) return inner;
  }
  return undefined;
}

const ipc = (key: string) => `**/ipc/${encodeURIComponent(key)}`;

/**
 * Installs the stand-ins on a page, or on a context for every page it opens. `grantSavePath`, when given, is
 * told the path the save dialog answers before the page receives it, as the desktop shell grants it.
 */
export async function installShellStandIns(
  page: Page | BrowserContext,
  emit: (event: string, payload: unknown) => Promise<unknown>,
  grantSavePath?: (path: string) => Promise<void>,
): Promise<ShellStandIns> {
  const s: ShellStandIns = { calls: {}, openAnswer: null, saveAnswer: null, messageAnswer: true, menuChoice: null };
  const record = (key: string, route: Route) => {
    const args = JSON.parse(route.request().postData() ?? "{}") as unknown;
    (s.calls[key] ??= []).push(args);
    return args;
  };
  const json = (route: Route, value: unknown) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(value) });
  await page.route(ipc("plugin:dialog|open"), (route) => {
    record("plugin:dialog|open", route);
    return json(route, s.openAnswer);
  });
  await page.route(ipc("plugin:dialog|save"), async (route) => {
    record("plugin:dialog|save", route);
    const answer = s.saveAnswer;
    if (answer !== null && grantSavePath) await grantSavePath(answer);
    return json(route, answer);
  });
  await page.route(ipc("plugin:dialog|message"), (route) => {
    record("plugin:dialog|message", route);
    return json(route, s.messageAnswer);
  });
  let nextMenu = 100;
  const menus = new Map<number, NativeEntry[]>();
  await page.route(ipc("plugin:menu|new"), (route) => {
    const args = record("plugin:menu|new", route) as { items: NativeEntry[] };
    const rid = nextMenu++;
    menus.set(rid, args.items);
    return json(route, rid);
  });
  await page.route(ipc("plugin:menu|popup"), async (route) => {
    const { rid } = record("plugin:menu|popup", route) as { rid: number };
    await json(route, null);
    const item = s.menuChoice === null ? null : (findEntry(menus.get(rid) ?? [], s.menuChoice) ?? null);
    s.menuChoice = null;
    await emit("lumvex://menu", { menu: rid, item });
  });
  return s;
}
