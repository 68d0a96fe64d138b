// The message shown when the program cannot start: the person who started
// it from the desktop has no terminal to read stderr in.

#include <gtk/gtk.h>

#include <string>

#include "platform/linux/shell/gtk_shell.h"

namespace lumvex::linux_shell {

bool show_startup_failure(std::string_view title, std::string_view headline, std::string_view text) {
  // Without a display (a headless start, a service, CI) there is no one to
  // show it to; stderr already has it.
  if (gtk_init_check(nullptr, nullptr) == FALSE) return false;
  const std::string head(headline);
  const std::string detail(text);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", head.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
  // The text can be selected and copied into a report.
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = labels; l != nullptr; l = l->next) {
    if (GTK_IS_LABEL(l->data)) gtk_label_set_selectable(GTK_LABEL(l->data), TRUE);
  }
  g_list_free(labels);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending() != FALSE) gtk_main_iteration();
  return true;
}

}  // namespace lumvex::linux_shell
