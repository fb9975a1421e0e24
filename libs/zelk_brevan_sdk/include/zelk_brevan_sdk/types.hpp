// Every record, params and result type of the server's API.
#pragma once

#include "zelk_brevan_sdk/channel.hpp"
#include "zelk_brevan_sdk/document.hpp"
#include "zelk_brevan_sdk/group.hpp"
#include "zelk_brevan_sdk/message.hpp"
#include "zelk_brevan_sdk/system.hpp"
#include "zelk_brevan_sdk/user.hpp"
#include "zelk_brevan_sdk/workspace.hpp"
