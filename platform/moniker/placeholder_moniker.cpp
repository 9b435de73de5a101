// placeholder until the moniker services land
