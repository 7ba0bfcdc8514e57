"""tools/install into a scratch home: the add-in manager's desktop entry and
icon land in the user's XDG data folder, the entry starts this build's
program, the program is registered; --remove takes both out again."""

import os
import subprocess
import sys
import tempfile


def main():
    root, build = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "data")
        environment = {**os.environ, "HOME": scratch, "XDG_DATA_HOME": data, "MV_BUILD_DIR": build,
                       "MEROVANCE_REGISTRY": os.path.join(scratch, "registry"), "QT_QPA_PLATFORM": "offscreen"}
        environment.pop("DISPLAY", None)
        subprocess.run([os.path.join(root, "tools/install")], check=True, env=environment, stdout=subprocess.DEVNULL)
        entry = os.path.join(data, "applications", "merovance-piloaddinsetup.desktop")
        icon = os.path.join(data, "icons/hicolor/32x32/apps", "merovance-piloaddinsetup.png")
        with open(entry, encoding="utf-8") as f:
            lines = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        program = os.path.join(os.path.realpath(build), "bin", "PiloAddinSetup")
        assert lines["Exec"] == f'"{program}" /StartMenu', lines["Exec"]
        assert lines["TryExec"] == program and os.access(program, os.X_OK), lines
        assert lines["Icon"] == "merovance-piloaddinsetup", lines
        assert lines["Name"] == "ルリズ翻訳の設定", lines
        with open(icon, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"
        # Registered: the manager's class is in the scratch registry.
        query = subprocess.run([os.path.join(build, "bin", "mvreg"), "query", r"HKCR\PiloAddinSetupExe.Application"],
                               env=environment, capture_output=True, text=True)
        assert query.returncode == 0, query.stdout + query.stderr

        subprocess.run([os.path.join(root, "tools/install"), "--remove"], check=True, env=environment)
        assert not os.path.exists(entry) and not os.path.exists(icon)
    print("the desktop entry and icon were installed for the user and removed again")


if __name__ == "__main__":
    main()
