export function start() { document.title = "Lumvex \u2014 é"; }
