// zflittest on the Linux desktop: one fixed-size GTK 3 window with the buttons
// "SE1" and "SE2" over the shared playback driver. Everything runs on the GTK
// main thread; the poll timer is a main-loop timeout, so no library call ever
// overlaps another.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "playback.h"
#include "window_layout.h"

namespace zflittest {

namespace {

GtkWidget *MainWindow;
GtkWidget *ClientArea;
// The style sheet stands for the font and the background brush: the 12-pixel
// Japanese-capable sans-serif face on the buttons, the face colour behind them.
GtkCssProvider *UiStyle;
guint PollTimerSource;
int32_t PollTimerId = -1;

// The proportional gothic face of Japanese Windows where fontconfig knows it
// by name, else the free faces made to stand in for it.
constexpr const char *UiStyleSheet =
    "window.zflittest { background-color: @theme_bg_color; }\n"
    "window.zflittest button {\n"
    "  font-family: \"MS PGothic\", \"IPAPGothic\", \"IPAGothic\", \"Noto Sans CJK JP\", sans-serif;\n"
    "  font-size: 12px; font-weight: normal; font-style: normal;\n"
    "  min-width: 0; min-height: 0; padding: 0;\n"
    "}\n";

gboolean OnPollTimer(gpointer) {
    PollSound();
    return G_SOURCE_CONTINUE;
}

// The frame that the window manager puts around the window, as it reports
// it in _NET_FRAME_EXTENTS (left, right, top, bottom); none without one.
bool ReadFrameExtents(GdkWindow *window, long extents[4]) {
    // The length asked for is in bytes of the wire format (four 32-bit items).
    GdkAtom type;
    gint format = 0;
    gint length = 0;
    guchar *data = nullptr;
    const gboolean found = gdk_property_get(window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                            gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type, &format,
                                            &length, &data);
    const bool complete = found && format == 32 && data != nullptr &&
                          static_cast<std::size_t>(length) >= 4 * sizeof(long); // 32-bit items come as longs
    if (complete) std::memcpy(extents, data, 4 * sizeof(long));
    g_free(data);
    return complete;
}

// The outer size is fixed with the frame included, so the client area is
// what the frame leaves of it.
void FitOuterSize() {
    long extents[4] = {0, 0, 0, 0};
    GdkWindow *window = gtk_widget_get_window(MainWindow);
    if (window != nullptr) ReadFrameExtents(window, extents);
    const int width = MainWindowOuterWidth - static_cast<int>(extents[0] + extents[1]);
    const int height = MainWindowOuterHeight - static_cast<int>(extents[2] + extents[3]);
    int currentWidth = 0;
    int currentHeight = 0;
    gtk_widget_get_size_request(ClientArea, &currentWidth, &currentHeight);
    if (width > 0 && height > 0 && (width != currentWidth || height != currentHeight)) {
        gtk_widget_set_size_request(ClientArea, width, height);
    }
}

gboolean OnPropertyChanged(GtkWidget *, GdkEventProperty *event, gpointer) {
    if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) FitOuterSize();
    return FALSE;
}

void OnRealize(GtkWidget *widget, gpointer) {
    // A caption with the window menu and a minimise box: no sizing border, no
    // maximise.
    GdkWindow *window = gtk_widget_get_window(widget);
    gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE |
                                                                    GDK_DECOR_MENU | GDK_DECOR_MINIMIZE));
    gdk_window_set_functions(window,
                             static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
    FitOuterSize();
}

void OnSe1Clicked(GtkButton *, gpointer) { PlaySe1(); }
void OnSe2Clicked(GtkButton *, gpointer) { PlaySe2(); }
void OnDestroy(GtkWidget *, gpointer) { StopSound(); }

// Ctrl+C or a termination request closes the window as its close box does,
// so the library is closed on the way out.
gboolean OnTerminationSignal(gpointer) {
    if (MainWindow != nullptr) gtk_widget_destroy(MainWindow);
    return G_SOURCE_CONTINUE;
}

void AddButton(const char *label, int x, void (*onClicked)(GtkButton *, gpointer)) {
    GtkWidget *button = gtk_button_new_with_label(label);
    gtk_widget_set_size_request(button, ButtonWidth, ButtonHeight);
    gtk_widget_set_can_focus(button, FALSE);
    g_signal_connect(button, "clicked", G_CALLBACK(onClicked), nullptr);
    gtk_fixed_put(GTK_FIXED(ClientArea), button, x, ButtonY);
}

void CreateMainWindow() {
    MainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(MainWindow), MainWindowTitleUtf8);
    gtk_window_set_resizable(GTK_WINDOW(MainWindow), FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(MainWindow), "zflittest");
    gtk_widget_add_events(MainWindow, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(MainWindow, "realize", G_CALLBACK(OnRealize), nullptr);
    g_signal_connect(MainWindow, "property-notify-event", G_CALLBACK(OnPropertyChanged), nullptr);
    g_signal_connect(MainWindow, "destroy", G_CALLBACK(OnDestroy), nullptr);

    ClientArea = gtk_fixed_new();
    gtk_widget_set_size_request(ClientArea, MainWindowOuterWidth, MainWindowOuterHeight);
    gtk_container_add(GTK_CONTAINER(MainWindow), ClientArea);
    AddButton(Se1ButtonLabel, Se1ButtonX, OnSe1Clicked);
    AddButton(Se2ButtonLabel, Se2ButtonX, OnSe2Clicked);

    // As the window is created: the library is open and the tune loaded
    // before it is shown.
    StartSound();
    gtk_widget_show_all(MainWindow);
}

} // namespace

void StartPollTimer(int32_t timerId, uint32_t periodMilliseconds) {
    if (PollTimerSource != 0) g_source_remove(PollTimerSource);
    PollTimerId = timerId;
    PollTimerSource = g_timeout_add(periodMilliseconds, OnPollTimer, nullptr);
}

void StopPollTimer(int32_t timerId) {
    if (timerId != PollTimerId || PollTimerSource == 0) return;
    g_source_remove(PollTimerSource);
    PollTimerSource = 0;
    PollTimerId = -1;
}

void DeleteUiObjects() {
    if (UiStyle == nullptr) return;
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(UiStyle));
    g_object_unref(UiStyle);
    UiStyle = nullptr;
}

void PostQuit(int32_t) {
    MainWindow = nullptr;
    gtk_main_quit();
}

void CopyText(char *destination, const char *source) { std::strcpy(destination, source); }
void AppendText(char *destination, const char *source) { std::strcat(destination, source); }
int32_t TextLength(const char *text) { return static_cast<int32_t>(std::strlen(text)); }

} // namespace zflittest

int main(int argc, char **argv) {
    using namespace zflittest;
    constexpr const char *Usage = "usage: zflittest\n"
                                  "Opens a window that plays the zflit demo tune; the buttons SE1 and SE2\n"
                                  "lay a sound effect over it. Close the window to quit.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // GTK's own options (--display and the like) are taken; nothing else is.
    if (!gtk_parse_args(&argc, &argv) || argc > 1) {
        std::fprintf(stderr, "zflittest: takes no arguments\n%s", Usage);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "zflittest: cannot open the display\n");
        return 1;
    }
    UiStyle = gtk_css_provider_new();
    gtk_css_provider_load_from_data(UiStyle, UiStyleSheet, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(UiStyle),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_unix_signal_add(SIGINT, OnTerminationSignal, nullptr);
    g_unix_signal_add(SIGTERM, OnTerminationSignal, nullptr);

    CreateMainWindow();
    gtk_main();
    // However the loop ends, the program reports success.
    return 0;
}
