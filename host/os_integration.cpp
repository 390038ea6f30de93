/*
 * Wraps a few desktop facilities behind one set of functions, with the platform chosen at compile
 * time. The Windows half calls the system directly, while the other half reads the theme from Qt's
 * palette and leaves the rest empty, so callers need no conditionals of their own.
 */
#include "os_integration.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#endif

namespace borvik::os {

#if defined(Q_OS_WIN)

void attachConsole() {
    // Short-circuit order matters: a new console is allocated when no parent console could be
    // joined and a debugger is present.
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent() || !::AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}

void initializeCom() {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitializeCom() {
    ::CoUninitialize();
}

std::optional<bool> appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER,
                                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value != 0;
}

void setDarkTitleBar(QWidget* window, bool dark) {
    if (!window) {
        return;
    }
    // The attribute is passed by address and size, so it needs a BOOL rather than the one-byte C++
    // bool.
    const BOOL flag = dark ? TRUE : FALSE;
    constexpr DWORD kUseImmersiveDarkMode = 20;
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), kUseImmersiveDarkMode, &flag, sizeof(flag));
}

#else

void attachConsole() {}
void initializeCom() {}
void uninitializeCom() {}

std::optional<bool> appsUseLightTheme() {
    if (!qGuiApp) {
        return std::nullopt;
    }
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so 128 splits it in half: a white window (255) counts as
    // light.
    return window.lightness() >= 128;
}

void setDarkTitleBar(QWidget*, bool) {}

#endif

} // namespace borvik::os
