#!/usr/bin/env python3
# How long each library the host child loads and the minimal child does not
# takes to load, one after another into a process that already holds Qt Core,
# Gui and Widgets (loaded first, as both children do). Run from the source
# folder after a build: python3 bench/startup/dlopen_times.py
import ctypes
import time

LIBS = ["libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6Network.so.6",
        "libQt6PrintSupport.so.6", "libqt6keychain.so.1", "libQt6Svg.so.6", "libQt6Concurrent.so.6",
        "libcrypto.so.3", "libzip.so.4", "build/data/libborvik_platform.so", "build/data/app.so"]

for lib in LIBS:
    start = time.perf_counter()
    ctypes.CDLL(lib, mode=ctypes.RTLD_GLOBAL | 2)  # RTLD_NOW, as the host loads app.so
    print(f"{lib:36} {(time.perf_counter() - start) * 1000:6.2f} ms")
