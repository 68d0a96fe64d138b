// dialog|open, dialog|save and dialog|message: modal to the calling window
// and asynchronous; the answer is sent when the user is done.

#include <utility>

#include "platform/linux/shell/app_shell.h"

namespace lumvex::linux_shell {

namespace {

// A chosen file's path as JSON text; file names that are not UTF-8 cannot
// travel to the page.
std::optional<std::string> utf8_path(const char* path) {
  // JSON text has to be UTF-8, while a Linux file name may hold other bytes. The length -1 means
  // the path is NUL-terminated.
  if (path == nullptr || !g_utf8_validate(path, -1, nullptr)) return std::nullopt;
  return std::string(path);
}

// State of one open file dialog, from open_file_dialog until the response. It lives on the heap
// because the function that shows the dialog returns long before the user answers; on_response
// sends the one reply and then deletes it.
struct FileDialog {
  GtkFileChooserNative* native;
  shell::Reply reply;
  bool multiple;
  AppShell* shell;
  bool save;

  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
    auto* d = static_cast<FileDialog*>(self);
    std::vector<std::string> chosen;
    std::optional<std::string> failure;
    // Any other response, such as Cancel or closing the dialog, leaves the list empty and is
    // answered with null rather than as a failure.
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      for (GSList* l = files; l != nullptr; l = l->next) {
        auto path = utf8_path(static_cast<const char*>(l->data));
        if (!path) {
          // One unreadable name fails the whole answer, even if other files in the selection were
          // fine; the loop still runs to its end.
          failure = "path contains invalid UTF-8 characters";
        } else {
          // Granted before the page hears of it: the command it calls next
          // writes only to a path chosen here.
          if (d->save) d->shell->grant_chosen_path(*path);
          chosen.push_back(std::move(*path));
        }
      }
      // The chooser hands over both the list and the strings in it.
      g_slist_free_full(files, g_free);
    }
    if (failure) {
      answer_failure(d->reply, *failure);
    } else if (chosen.empty()) {
      answer_json(d->reply, nullptr);
    } else if (!d->multiple) {
      answer_json(d->reply, chosen.front());
    } else {
      // A dialog that allows several files answers with an array even when one was chosen, so the
      // shape of the reply depends on the request and not on the selection.
      answer_with(d->reply, [&](json::Writer& w) {
        w.begin_array();
        for (const std::string& path : chosen) w.string(path);
        w.end_array();
      });
    }
    // A native chooser is not owned by GTK's window list: destroying it hides it and drops its
    // ties, and the unref gives back the reference from gtk_file_chooser_native_new.
    gtk_native_dialog_destroy(dialog);
    g_object_unref(d->native);
    delete d;
  }
};

// Builds the chooser and returns as soon as it is shown. If the calling window is no longer found,
// the dialog opens without a parent. Saving takes precedence over a.directory and a.multiple.
void open_file_dialog(AppShell& shell, Call& call, const FileDialogArgs& a, bool save) {
  Window* parent = shell.find_window(call.window);
  const GtkFileChooserAction action = save          ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : a.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = save ? "_Save" : a.directory ? "_Choose" : "_Open";
  const std::string title = a.title.value_or(save ? "Save" : a.directory ? "Choose a Folder" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      title.c_str(), parent != nullptr ? parent->window : nullptr, action, accept, "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, (!save && a.multiple) ? TRUE : FALSE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (a.default_path && !a.default_path->empty()) {
    const std::string& p = *a.default_path;
    if (save) {
      // A bare name is the suggested name; a path also opens its folder.
      gchar* dir = g_path_get_dirname(p.c_str());
      gchar* base = g_path_get_basename(p.c_str());
      // For "/home/me/list.csv" the folder becomes /home/me, if it exists, and the name list.csv.
      // For a bare "list.csv" the dirname is ".", which is not absolute, so the chooser keeps its
      // own folder.
      if (g_path_is_absolute(p.c_str()) && g_file_test(dir, G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, dir);
      }
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(dir);
      // When opening, a default path that is not an existing folder is ignored.
      g_free(base);
    } else if (g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    }
  }
  for (const FileFilter& f : a.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // "csv" becomes "*.csv". A lone "*" stays as it is, because "*.*" would leave out names
      // without a dot.
      const std::string pattern = ext == "*" ? "*" : "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  // The reply is copied, so it can be answered after this call has returned.
  auto* d = new FileDialog{native, call.reply, !save && a.multiple, &shell, save};
  g_signal_connect(native, "response", G_CALLBACK(FileDialog::on_response), d);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Holds the reply until the message dialog is answered; on_response deletes it.
struct MessageDialog {
  shell::Reply reply;
  static void on_response(GtkDialog* dialog, gint response, gpointer self) {
    auto* d = static_cast<MessageDialog*>(self);
    // Only the OK button answers true; Cancel, Escape and closing the window all answer false.
    answer_json(d->reply, response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    delete d;
  }
};

void show_message(AppShell& shell, Call& call, const MessageArgs& a) {
  Window* parent = shell.find_window(call.window);
  const GtkMessageType type = a.kind == MessageArgs::Kind::Warning ? GTK_MESSAGE_WARNING
                              : a.kind == MessageArgs::Kind::Error ? GTK_MESSAGE_ERROR
                                                                   : GTK_MESSAGE_INFO;
  // Plain text only: the page's messages quote font and catalogue names.
  const bool titled = a.title && !a.title->empty();
  // The text goes in through "%s" so that a percent sign in it is not read as a format. Without a
  // title, the message itself becomes the primary text.
  GtkWidget* dialog = gtk_message_dialog_new(parent != nullptr ? parent->window : nullptr, GTK_DIALOG_MODAL, type,
                                             GTK_BUTTONS_NONE, "%s", titled ? a.title->c_str() : a.message.c_str());
  if (titled) {
    gtk_window_set_title(GTK_WINDOW(dialog), a.title->c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", a.message.c_str());
  }
  if (a.cancel_label) {
    GtkWidget* cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), a.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
    // gtk_dialog_add_button turns underscores into access keys; switching that off shows a label
    // such as "a_b" as written.
    gtk_button_set_use_underline(GTK_BUTTON(cancel), FALSE);
  }
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), a.ok_label.c_str(), GTK_RESPONSE_OK);
  gtk_button_set_use_underline(GTK_BUTTON(ok), FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* d = new MessageDialog{call.reply};
  g_signal_connect(dialog, "response", G_CALLBACK(MessageDialog::on_response), d);
  gtk_widget_show_all(dialog);
}

}  // namespace

// Chooses the dialog by operation name. Arguments that cannot be read and unknown operations are
// answered with a failure at once; otherwise the reply is left to the dialog's response handler.
void AppShell::run_dialog(Call& call, const std::string& op, const Args& args) {
  if (op == "open" || op == "save") {
    auto parsed = read_file_dialog(args);
    if (!parsed) return answer_failure(call.reply, parsed.error());
    return open_file_dialog(*this, call, *parsed, op == "save");
  }
  if (op == "message") {
    auto parsed = read_message(args);
    if (!parsed) return answer_failure(call.reply, parsed.error());
    return show_message(*this, call, *parsed);
  }
  answer_failure(call.reply, not_supported(call.key));
}

}  // namespace lumvex::linux_shell
