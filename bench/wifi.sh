#!/bin/sh
# The Wi-Fi page's idle and 300-access-point cost on fresh simulated services;
# see bench/wifi.py.   bench/wifi.sh [--quick] [--build DIR]
here=$(dirname "$0")
exec "$here/../sim/with-services.sh" --connected --no-logind --no-cm -- /usr/bin/python3 "$here/wifi.py" "$@"
