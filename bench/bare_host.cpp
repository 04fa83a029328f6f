// The floor for this stack: one GTK window holding one WebKitGTK web view
// that loads the address it is given. Nothing else.
//   bare_host URL [CERT_PEM HOST]  — trusts CERT_PEM for HOST when given.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) return 2;
    WebKitWebContext* context = webkit_web_context_get_default();
    if (argc >= 4) {
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_file(argv[2], &error);
        if (certificate == nullptr) return 3;
        webkit_web_context_allow_tls_certificate_for_host(context, certificate, argv[3]);
        g_object_unref(certificate);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare host");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
