// Serving the packaged page and carrying the page's calls: every request of
// the lumvex: scheme arrives here on the main thread.

#include <libsoup/soup.h>

#include <cstring>
#include <utility>

#include "platform/linux/shell/app_shell.h"
#include "platform/linux/shell/memory.h"
#include "platform/linux/shell/wire.h"
#include "shell/bridge_protocol.h"

namespace lumvex::linux_shell {

namespace {

// Bodies beyond this are refused unread: no call of the page comes near it.
constexpr gsize kMaxBody = 64u * 1024u * 1024u;

// A scheme request kept until its answer; released on the main thread.
struct PendingRequest {
  // Holds one reference of its own, taken in the constructor. Copying is deleted because two
  // holders of the same reference would drop it twice.
  WebKitURISchemeRequest* request;
  explicit PendingRequest(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  // The pointer is copied out first: the posted function may run after this object is gone and
  // must not reach it through `this`.
  ~PendingRequest() {
    WebKitURISchemeRequest* r = request;
    post_to_main([r] { g_object_unref(r); });
  }
};

// The development server's page calls across origins: its answers name it
// as allowed (a development build only; elsewhere `cors` is empty).
void respond(WebKitURISchemeRequest* request, guint status, std::string_view content_type, GBytes* body,
             const std::string* csp, const std::string& cors = {}) {
  // The stream takes its own reference to the bytes, so callers drop theirs as soon as this
  // function returns.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // Answers about packaged files pass the policy; answers to calls pass null and carry none.
  if (csp != nullptr && !csp->empty()) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  if (!cors.empty()) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", cors.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
    // The allowed origin depends on who asked, so a cache must not reuse the answer for another
    // origin.
    soup_message_headers_append(headers, "Vary", "Origin");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Copies the text, so a literal or a string that dies after the call will do. The content type is
// that of a failure whatever the status, also for the empty 204.
void respond_text(WebKitURISchemeRequest* request, guint status, std::string_view text, const std::string* csp,
                  const std::string& cors = {}) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  respond(request, status, shell::kFailureType, body, csp, cors);
  g_bytes_unref(body);
}

// The last step of a call, posted to the main thread by the reply made in on_scheme_request. A
// failure becomes status 400 with its text as the body, which is how the page tells it from a
// result.
void finish_answer(WebKitURISchemeRequest* request, shell::Answer answer, const std::string& cors) {
  trim_when_quiet();
  switch (answer.kind) {
    case shell::Answer::Kind::Json: {
      // The answer moves to the heap and the body points into it without a copy; the free function
      // deletes it with the last reference to the body. The data pointer is taken after the move
      // because a short string keeps its characters inside the object itself.
      auto* text = new std::string(std::move(answer.text));
      GBytes* body = g_bytes_new_with_free_func(
          text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
      respond(request, 200, shell::kJsonType, body, nullptr, cors);
      g_bytes_unref(body);
      return;
    }
    case shell::Answer::Kind::Bytes: {
      // Same ownership as for the text above: the vector lives exactly as long as the body that
      // points into it.
      auto* bytes = new shell::Bytes(std::move(answer.bytes));
      GBytes* body = g_bytes_new_with_free_func(
          bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<shell::Bytes*>(p); }, bytes);
      respond(request, 200, shell::kBytesType, body, nullptr, cors);
      g_bytes_unref(body);
      return;
    }
    case shell::Answer::Kind::Failure: respond_text(request, 400, answer.text, nullptr, cors); return;
  }
}

// Reads a request body to its end, asynchronously, then hands it on.
struct BodyRead {
  // The reader owns this reference: start takes it over from the caller and finish drops it.
  GInputStream* stream;
  std::string data;
  std::function<void(std::optional<std::string>)> done;  // nothing: unreadable or too large

  // The reader lives on the heap and owns itself. Each path through on_chunk either asks for the
  // next chunk or calls finish, which deletes it, so `done` is called once.
  static void start(GInputStream* stream, std::function<void(std::optional<std::string>)> done) {
    auto* read = new BodyRead{stream, {}, std::move(done)};
    read->next();
  }
  // One read is under way at a time, because the next is asked for only after the last chunk was
  // appended. That keeps the chunks in order.
  void next() {
    g_input_stream_read_bytes_async(stream, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &BodyRead::on_chunk, this);
  }
  static void on_chunk(GObject*, GAsyncResult* result, gpointer self) {
    auto* read = static_cast<BodyRead*>(self);
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(read->stream, result, &error);
    if (chunk == nullptr) {
      g_error_free(error);
      read->finish(std::nullopt);
      return;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    // An empty chunk marks the end of the stream. A body without content therefore arrives as an
    // empty string, which is not the same as nothing.
    if (size == 0) {
      g_bytes_unref(chunk);
      read->finish(std::move(read->data));
      return;
    }
    // Tested before appending, so the buffer never grows past the limit. 1024 full chunks of 64
    // KiB make exactly 64 MiB and pass; one byte more ends the read with nothing.
    if (read->data.size() + size > kMaxBody) {
      g_bytes_unref(chunk);
      read->finish(std::nullopt);
      return;
    }
    read->data.append(data, size);
    g_bytes_unref(chunk);
    read->next();
  }
  // The callback is moved to a local before `delete this`, since it is a member and would be
  // destroyed with the reader. The body is a parameter of its own and survives the deletion too.
  void finish(std::optional<std::string> body) {
    g_object_unref(stream);
    auto callback = std::move(done);
    delete this;
    callback(std::move(body));
  }
};

}  // namespace

// Splits requests by path. A packaged file is answered before this returns; a call is checked,
// given a reply that can be answered later, and passed to dispatch, at once or when its body has
// been read.
void AppShell::on_scheme_request(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = packaged_path(uri != nullptr ? uri : "");
  const char* method_text = webkit_uri_scheme_request_get_http_method(request);
  const std::string method = method_text != nullptr ? method_text : "GET";
  if (!path) {
    respond_text(request, 404, "Not found", &content_security_policy_);
    return;
  }

  if (!is_ipc_path(*path)) {
    if (method != "GET" && method != "HEAD") {
      respond_text(request, 405, "Method not allowed", &content_security_policy_);
      return;
    }
    // A path without a key and a key without an asset end in the same 404. Past that check `key`
    // is known to hold a value, which the content type below relies on.
    auto key = asset_key(*path);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (key) bytes = context_.assets.get(*key);
    if (!bytes) {
      respond_text(request, 404, "Not found", &content_security_policy_);
      return;
    }
    auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
    respond(request, 200, shell::mime_type_for(*key), body, &content_security_policy_);
    g_bytes_unref(body);
    return;
  }

  // A call. The caller is the view the request came from; its window's
  // label and the address of its page are the shell's own knowledge.
  Window* caller = window_of_view(webkit_uri_scheme_request_get_web_view(request));
  if (caller == nullptr) {
    respond_text(request, 400, "The call came from no window of the application", nullptr);
    return;
  }
  // A call from the development server's page (a development build only)
  // comes across origins: its answers say so, and its preflight is answered.
  std::string cors;
  // Stays empty for the packaged page's own origin and for an origin that is not the development
  // server's, so neither gets the cross-origin headers.
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    const char* sent = soup_message_headers_get_one(headers, "Origin");
    if (sent != nullptr && std::string_view(sent) != kOrigin && development_origin() == std::string(sent)) cors = sent;
  }
  // Without a matching origin an OPTIONS request falls through to the 405 below.
  if (method == "OPTIONS" && !cors.empty()) {
    respond_text(request, 204, "", nullptr, cors);
    return;
  }
  if (method != "POST") {
    respond_text(request, 405, "Calls are POST requests", nullptr, cors);
    return;
  }
  auto key = ipc_key(*path);
  if (!key) {
    respond_text(request, 400, "The call names no command", nullptr);
    return;
  }
  const char* page = webkit_web_view_get_uri(caller->view);
  const std::string page_url = page != nullptr ? page : "";
  // The address of the view's page gives the first verdict; an Origin header can only lower it to
  // remote, never raise it.
  bool local = trusted_page(page_url);
  bool bytes_body = false;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // A frame of another origin inside the page would send its own Origin.
    if (const char* sent = soup_message_headers_get_one(headers, "Origin")) {
      if (!trusted_page(sent)) local = false;
    }
    if (const char* type = soup_message_headers_get_content_type(headers, nullptr)) {
      bytes_body = std::string_view(type) == shell::kBytesType;
    }
  }

  // Shared because the reply's function and the function it posts each hold a copy. The request
  // stays alive until the last of them is gone.
  auto pending = std::make_shared<PendingRequest>(request);
  const bool development = options_.development;
  // The answer may come after this function has returned, so everything is captured by value. The
  // key is copied for the defect message here, before the call below moves it away.
  shell::Reply reply(
      [pending, cors](shell::Answer answer) {
        post_to_main(
            [pending, cors, a = std::move(answer)]() mutable { finish_answer(pending->request, std::move(a), cors); });
      },
      [development, k = *key](shell::ReplyDefect defect) {
        if (development) {
          std::fprintf(stderr, "lumvex: %s answered %s\n", k.c_str(),
                       defect == shell::ReplyDefect::AnsweredTwice ? "twice" : "never");
        }
      });

  // The payload starts as empty JSON arguments, and a request without a body is dispatched with
  // just that.
  Call call{caller->label,     std::move(*key),
            shell::JsonArgs{}, local ? shell::CallerOrigin::local() : shell::CallerOrigin::remote(page_url),
            std::move(reply),  {}};
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (body == nullptr) {
    dispatch(std::move(call));
    return;
  }
  // std::function needs a copyable callable; the shared pointer gives it one and still lets the
  // call be moved out when the body arrives.
  auto shared_call = std::make_shared<Call>(std::move(call));
  BodyRead::start(body, [this, shared_call, bytes_body](std::optional<std::string> data) {
    Call c = std::move(*shared_call);
    // Nothing means a read error or a body over the limit. The failure is answered here so that
    // the page's request does not stay open.
    if (!data) {
      answer_failure(c.reply, "The call's body could not be read");
      return;
    }
    // The content type alone decides: raw bytes are passed as they came, any other body as JSON
    // text that is not parsed at this point.
    if (bytes_body) {
      c.payload = shell::Bytes(data->begin(), data->end());
    } else {
      c.payload = shell::JsonArgs{std::move(*data)};
    }
    dispatch(std::move(c));
  });
}

// The order of the checks matters: quitting comes before the queue, so a call that arrives while
// the program quits is answered and not stored. Permission is asked before either a plugin or the
// handler sees the call.
void AppShell::dispatch(Call call) {
  if (quitting_) {
    answer_failure(call.reply, "The application is quitting");
    return;
  }
  if (!setup_done_) {
    // The reply moves along with the call, so the page keeps waiting and gets no failure. Calls
    // are stored in order of arrival.
    before_setup_.push_back(std::move(call));
    return;
  }
  // The window's label and origin come from the view; the permission list
  // admits "plugin:" keys and keeps every call to the packaged page.
  auto admitted = context_.permissions.admit(call.key, call.window, call.window, call.origin);
  if (!admitted) {
    answer_failure(call.reply, admitted.error());
    return;
  }
  if (!admitted->own_command) {
    // Copied into strings of their own, so that the names stay valid throughout run_plugin.
    const std::string group(admitted->group);
    const std::string operation(admitted->operation);
    call.grants = std::move(admitted->grants);
    const Args args(call.key, call.payload);
    run_plugin(call, group, operation, args);
    return;
  }
  // The payload is moved but the key is copied, because the message for an unknown command below
  // still needs it.
  shell::CommandRequest request{call.key, std::move(call.payload), call.window, call.reply};
  // The handler answers through the request's copy; this one serves the case that no handler takes
  // the command.
  const shell::Reply keep = call.reply;
  call.reply = shell::Reply();
  // A missing handler counts as not handled. A handler that returns false must not have answered,
  // since the next line then answers in its place.
  const bool handled = builder_.invoke_handler && builder_.invoke_handler(*this, request);
  if (!handled) answer_failure(keep, shell::command_not_found(call.key));
}

}  // namespace lumvex::linux_shell
