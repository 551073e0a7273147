/*
 * Moves favourite channels between memory and the registry, sealing the channel key on the way out
 * and unsealing it on the way in. In memory Password is plain text.
 */
#include "lists/FavouritesMgr.h"

#include "platform/Registry.h"
#include "platform/Secrets.h"

#include <optional>

namespace {

// A blob that does not open reads as no key.
std::string ReadKey(const Registry& registry)
{
    // The binary value wins; the text value is read only when there is no binary one. An empty
    // blob means no key and is not passed to Unseal.
    if (const auto blob = registry.ReadBinary("Password"))
        return blob->empty() ? std::string() : Unseal(*blob).value_or("");
    return ReadTextValue(registry, "Password");
}

// An empty key needs no sealing.
std::optional<std::string> SealedKey(const std::string& key)
{
    if (key.empty())
        return std::string();
    return Seal(key);
}

}  // namespace

void TFavourite::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) {
        Channel = ReadTextValue(r, "Channel");
        Description = ReadTextValue(r, "Description");
        Network = ReadTextValue(r, "Network");
        Password = ReadKey(r);
    });
}

void TFavourite::Save(Registry& registry, std::string_view subkey) const
{
    const std::optional<std::string> sealed = SealedKey(Password);
    SaveRecordValues(registry, subkey, [&](Registry& r) {
        // Testing sealed before the last write keeps an empty optional from being dereferenced.
        r.WriteString("Channel", Channel) && r.WriteString("Description", Description)
            && r.WriteString("Network", Network) && sealed && r.WriteBinary("Password", *sealed);
    });
}
