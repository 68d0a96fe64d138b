// A loopback server of the rig that answers the page's calls from scripted
// replies, for the cases the real backend cannot be made to produce on
// demand (failures, slow or odd answers). It serves dist/, answers POST
// /ipc/<key> in the shell's wire form, and streams events on GET /events in
// the same form as the real rig server.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { serveDistFile } from "./staticFiles";

/** One call the page made. `args` is the parsed JSON body, or the bytes of a byte body. */
export interface RecordedCall {
  key: string;
  args: unknown;
  window: string | null;
}

export type ScriptedReply =
  | { json: unknown }
  | { bytes: Uint8Array }
  | { failure: string }
  | { status: number; type: string; body: string };

export type ScriptedAnswer = ScriptedReply | ((call: RecordedCall) => ScriptedReply | Promise<ScriptedReply>);

export interface SentEvent {
  event: string;
  payload: unknown;
  target: string | null;
}

function readBody(request: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

export class ScriptedServer {
  readonly calls: RecordedCall[] = [];
  readonly events: SentEvent[] = [];
  private readonly answers = new Map<string, ScriptedAnswer>();
  private readonly streams = new Set<ServerResponse>();
  private readonly streamWaiters: Array<() => void> = [];
  private server: Server | undefined;
  url = "";
  /** A script placed before the page's own in every document served (see serveDistFile). */
  prelude: string | undefined;

  constructor(
    private readonly dist: string,
    script: Record<string, ScriptedAnswer> = {},
  ) {
    for (const [key, answer] of Object.entries(script)) this.answers.set(key, answer);
  }

  /** Sets (or replaces) the answer to one command key. */
  script(key: string, answer: ScriptedAnswer): void {
    this.answers.set(key, answer);
  }

  callsOf(key: string): RecordedCall[] {
    return this.calls.filter((call) => call.key === key);
  }

  async start(): Promise<string> {
    this.server = createServer((request, response) => {
      this.handle(request, response).catch(() => {
        if (!response.headersSent) response.writeHead(500).end();
      });
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
    return this.url;
  }

  /** Sends an event to every page (or to pages of one window label). */
  emit(event: string, payload: unknown = null, target: string | null = null): void {
    const sent = { event, payload, target };
    this.events.push(sent);
    const frame = `data: ${JSON.stringify(sent)}\n\n`;
    for (const stream of this.streams) stream.write(frame);
  }

  /** Resolves once at least `count` pages have their event stream open. */
  async eventStreams(count = 1): Promise<void> {
    while (this.streams.size < count) await new Promise<void>((resolve) => this.streamWaiters.push(resolve));
  }

  async close(): Promise<void> {
    for (const stream of this.streams) stream.end();
    this.streams.clear();
    if (!this.server) return;
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server!.close(() => resolve()));
  }

  private async handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? "/", this.url);
    if (request.method === "GET" && url.pathname === "/events") {
      response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store", Connection: "keep-alive" });
      response.write(": connected\n\n");
      this.streams.add(response);
      request.on("close", () => this.streams.delete(response));
      for (const wake of this.streamWaiters.splice(0)) wake();
      return;
    }
    if (request.method === "POST" && url.pathname.startsWith("/ipc/")) {
      await this.answerCall(request, response, decodeURIComponent(url.pathname.slice("/ipc/".length)));
      return;
    }
    if (request.method === "GET") {
      await serveDistFile(this.dist, url.pathname, response, this.prelude);
      return;
    }
    response.writeHead(405).end();
  }

  private async answerCall(request: IncomingMessage, response: ServerResponse, key: string): Promise<void> {
    const body = await readBody(request);
    const type = (request.headers["content-type"] ?? "").split(";")[0]!.trim();
    let args: unknown = new Uint8Array(body);
    if (type === "application/json") {
      try {
        args = JSON.parse(body.toString("utf8"));
      } catch {
        args = body.toString("utf8");
      }
    }
    const windowHeader = request.headers["x-lumvex-window"];
    const call: RecordedCall = { key, args, window: typeof windowHeader === "string" ? windowHeader : null };
    this.calls.push(call);

    const reply = await this.replyTo(call);
    if ("json" in reply) {
      response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(reply.json ?? null));
    } else if ("bytes" in reply) {
      response.writeHead(200, { "Content-Type": "application/octet-stream" }).end(Buffer.from(reply.bytes));
    } else if ("failure" in reply) {
      response.writeHead(400, { "Content-Type": "text/plain; charset=utf-8" }).end(reply.failure);
    } else {
      response.writeHead(reply.status, { "Content-Type": reply.type }).end(reply.body);
    }
  }

  private async replyTo(call: RecordedCall): Promise<ScriptedReply> {
    const scripted = this.answers.get(call.key);
    if (scripted) return typeof scripted === "function" ? scripted(call) : scripted;
    const args = (call.args ?? {}) as { event?: string; payload?: unknown; target?: string };
    switch (call.key) {
      case "plugin:event|listen":
      case "plugin:event|unlisten":
        return { json: null };
      case "plugin:event|emit":
        this.emit(String(args.event), args.payload ?? null);
        return { json: null };
      case "plugin:event|emit_to":
        this.emit(String(args.event), args.payload ?? null, String(args.target));
        return { json: null };
      default:
        return { failure: `Command ${call.key} not found` };
    }
  }
}
