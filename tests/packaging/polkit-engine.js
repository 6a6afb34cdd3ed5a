// polkitd's rule API as its init.js defines it (polkit 122), so that a rules
// file runs here in duktape, the engine polkitd itself runs rules in.
var polkit = {
    Result: {
        NO: "no",
        YES: "yes",
        AUTH_SELF: "auth_self",
        AUTH_SELF_KEEP: "auth_self_keep",
        AUTH_ADMIN: "auth_admin",
        AUTH_ADMIN_KEEP: "auth_admin_keep",
        NOT_HANDLED: null
    },
    _ruleFuncs: [],
    _adminRuleFuncs: [],
    addRule: function (callback) { this._ruleFuncs.push(callback); },
    addAdminRule: function (callback) { this._adminRuleFuncs.push(callback); },
    log: function (message) { print(message); },
    spawn: function () { throw new Error("polkit.spawn is not offered here"); },
    // The first rule that answers decides; null when none does.
    _runRules: function (action, subject) {
        for (var n = 0; n < this._ruleFuncs.length; n++) {
            var result = this._ruleFuncs[n](action, subject);
            if (result)
                return result;
        }
        return null;
    }
};

function Subject(user, groups, local, active) {
    this.user = user;
    this.groups = groups;
    this.pid = 4242;
    this.seat = local ? "seat0" : "";
    this.session = local ? "1" : "";
    this.local = local;
    this.active = active;
    this.isInGroup = function (group) { return this.groups.indexOf(group) >= 0; };
    this.isInNetGroup = function () { return false; };
}

function Action(id) {
    this.id = id;
    this.lookup = function () { return undefined; };
}
