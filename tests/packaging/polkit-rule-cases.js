// Evaluated after polkit-engine.js and the rules file: every subject against
// every action. Only the service's own user gets the Power and Wi-Fi pages'
// actions; every other question is left to the other rules.
var granted = [
    "org.freedesktop.login1.reboot",
    "org.freedesktop.login1.reboot-multiple-sessions",
    "org.freedesktop.login1.power-off",
    "org.freedesktop.login1.power-off-multiple-sessions",
    "org.freedesktop.NetworkManager.network-control",
    "org.freedesktop.NetworkManager.settings.modify.system",
    "org.freedesktop.NetworkManager.wifi.scan"
];
var others = [
    "org.freedesktop.login1.reboot-ignore-inhibit",
    "org.freedesktop.login1.power-off-ignore-inhibit",
    "org.freedesktop.login1.halt",
    "org.freedesktop.login1.suspend",
    "org.freedesktop.login1.set-wall-message",
    "org.freedesktop.NetworkManager.enable-disable-wifi",
    "org.freedesktop.NetworkManager.settings.modify.own",
    "org.freedesktop.NetworkManager.settings.modify.hostname",
    "org.freedesktop.systemd1.manage-units",
    "org.freedesktop.policykit.exec",
    // Near misses of granted ids.
    "org.freedesktop.login1.reboot.extra",
    "org.freedesktop.login1",
    "org.freedesktop.NetworkManager.wifi.scan ",
    ""
];
var service = [
    // As a system service: no session, not local, not active.
    new Subject("orvek-shell", ["orvek-shell", "video", "render", "input"], false, false),
    // The same user in a local session, e.g. started by hand on the console.
    new Subject("orvek-shell", ["orvek-shell"], true, true)
];
var strangers = [
    new Subject("root", ["root"], true, true),
    // A technician who shares the service's group is still not the service.
    new Subject("carer", ["carer", "orvek-shell", "sudo", "netdev"], true, true),
    new Subject("orvek", ["orvek"], true, true),
    new Subject("orvek-shell2", ["orvek-shell2"], false, false),
    new Subject("xorvek-shell", ["xorvek-shell"], false, false),
    new Subject("Orvek-Shell", ["Orvek-Shell"], false, false),
    new Subject("nobody", ["nogroup"], false, false)
];

var failures = 0;
var checked = 0;
function expect(subject, actionId, wanted) {
    var got = polkit._runRules(new Action(actionId), subject);
    checked++;
    if (got !== wanted) {
        failures++;
        print("FAIL: user " + JSON.stringify(subject.user) + " (local " + subject.local + ") action "
              + JSON.stringify(actionId) + ": " + JSON.stringify(got) + ", expected " + JSON.stringify(wanted));
    }
}

if (polkit._ruleFuncs.length !== 1 || polkit._adminRuleFuncs.length !== 0)
    throw new Error("expected exactly one rule, got " + polkit._ruleFuncs.length
                    + " and " + polkit._adminRuleFuncs.length + " admin rules");
var all = granted.concat(others);
for (var s = 0; s < service.length; s++) {
    for (var g = 0; g < granted.length; g++)
        expect(service[s], granted[g], polkit.Result.YES);
    for (var o = 0; o < others.length; o++)
        expect(service[s], others[o], polkit.Result.NOT_HANDLED);
}
for (var t = 0; t < strangers.length; t++) {
    for (var a = 0; a < all.length; a++)
        expect(strangers[t], all[a], polkit.Result.NOT_HANDLED);
}
if (failures > 0)
    throw new Error(failures + " of " + checked + " cases failed");
print("PASS: " + checked + " subject and action cases");
