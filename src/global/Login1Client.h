#pragma once

// Placeholder: the logind client of the Power page.
