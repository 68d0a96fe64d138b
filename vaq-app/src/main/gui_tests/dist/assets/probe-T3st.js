// The shell tests' page: the same wire form as the real page's bridge, and
// a record of every event this window receives.
const shell = window.__LUMVEX_SHELL__;

async function invoke(key, args) {
  const bytes = args instanceof Uint8Array;
  const response = await fetch("/ipc/" + encodeURIComponent(key), {
    method: "POST",
    headers: { "Content-Type": bytes ? "application/octet-stream" : "application/json" },
    body: bytes ? args : JSON.stringify(args ?? {}),
  });
  const type = response.headers.get("Content-Type") ?? "";
  if (response.status !== 200) throw await response.text();
  if (type.startsWith("application/octet-stream")) return new Uint8Array(await response.arrayBuffer());
  return response.json();
}

const events = [];
if (shell) shell.listen((name, payload) => events.push({ name, payload }));

window.lumvexTest = { invoke, events, label: shell ? shell.label : null };
document.getElementById("status").textContent = shell ? "ready in " + shell.label : "no shell";
